// The file digester's cases, shared by its tests on Linux (tests/digest) and on Windows
// (tests/windows): file lengths with the digests of their content, the progress a file
// reports, and the failures the digester must survive.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "digest/md5_interfaces.h"
#include "digest/md5file.h"
#include "tests/digest/digester_faults.h"
#include "tests/digest/md5_test_support.h"

namespace md5file_cases {

constexpr long long kMiB = 0x100000;

// Keeps what the digester tells its sinks, in order: "Reset", each progress position,
// and "Result " with the digest's text.
class RecordingSinks : public CMd5Progress, public CMd5Interface {
public:
    void Reset() override { events.push_back("Reset"); }
    void SetProgress(int permille) override { events.push_back(std::to_string(permille)); }
    void OnResult(LPCWSTR path, LPCWSTR md5Text) override
    {
        ++results;
        resultPath = path;
        std::string text = "Result ";
        for (LPCWSTR c = md5Text; *c != 0; ++c)
            text += static_cast<char>(*c);  // hexadecimal digits only
        events.push_back(text);
    }

    std::vector<std::string> events;
    std::basic_string<WCHAR> resultPath;
    int results = 0;
};

// Raises the stop flag at the first piece of a file, when more reads are in flight.
class StoppingSinks : public RecordingSinks {
public:
    explicit StoppingSinks(Md5StopFlag* stop) : m_stop(stop) {}
    void SetProgress(int permille) override
    {
        RecordingSinks::SetProgress(permille);
        *m_stop = 1;
    }

private:
    Md5StopFlag* m_stop;
};

// The content of every case file: the MD5 core's tests' pattern.
inline std::vector<BYTE> Pattern(long long length) { return md5_test::Pattern(static_cast<size_t>(length)); }

struct Length {
    long long length;
    const char* digest;  // md5sum's, upper-case, of Pattern(length)
};

// Both sides of the 64-byte block and of the 56 bytes after which the length takes a
// block of its own; a page; both sides of the 1 MiB read and of the four reads in
// flight; files that end inside a read; and one that takes each buffer more than once.
inline const std::vector<Length>& Lengths()
{
    static const std::vector<Length> lengths = {
        {0, "D41D8CD98F00B204E9800998ECF8427E"},
        {1, "93B885ADFE0DA089CDF634904FD59F71"},
        {55, "1EEC39E439A0686E0F16143C93E65544"},
        {56, "99D69C39EC90AF2FB1496B6E9C6C764D"},
        {63, "6BB048B09BCADBCDFD181977323CDFD0"},
        {64, "E2EA14EC96AD97249814FE4E07E09782"},
        {65, "6EEFE2EAF8F76D19FB53CBF452E5A331"},
        {4095, "81AF61E11575CFF6721FE9C66CD28591"},
        {4096, "2B6E9F327F32713BFF9D289AC0017436"},
        {kMiB - 1, "D3CBBAC3504DED3104D3186F6FDCD715"},
        {kMiB, "900FAD0E36BE8D5BA0CB1653208C9F07"},
        {kMiB + 1, "030183CB4D095748263E646164FBDBDA"},
        {5 * kMiB / 2, "EE0E524FFF143D58DE1CF1076C06233F"},
        {4 * kMiB - 1, "8C7AB5424E1E540A3475D15D101D197B"},
        {4 * kMiB, "C87C264747F62A5A761AF629A89B8D3E"},
        {4 * kMiB + 1, "2AC95EB6F75600368DF36A8B58A7F534"},
        {7 * kMiB + 5, "9502EC96F81DC057492AB399C24EFBC9"},
        {9 * kMiB, "7E6894764C53FFA10425BD02816D21D0"},
    };
    return lengths;
}

// What the sinks see for a file of `length` bytes: Reset, the progress after each
// 1 MiB piece in thousandths, the result, Reset.
inline std::vector<std::string> ExpectedEvents(long long length, const std::string& digest)
{
    std::vector<std::string> events{"Reset"};
    for (long long hashed = 0; hashed < length;) {
        hashed = std::min(hashed + kMiB, length);
        events.push_back(std::to_string(hashed * 1000 / length));
    }
    events.push_back("Result " + digest);
    events.push_back("Reset");
    return events;
}

// Reads a file of `length` bytes takes: one per 1 MiB piece; an empty file takes one,
// which finds the end, since its length may be wrong.
inline long ExpectedReads(long long length) { return length == 0 ? 1 : static_cast<long>((length + kMiB - 1) / kMiB); }

// The failures the digester's loop does not provide for. Each ends the call without a
// result, with nothing left in flight; the next file is digested as usual. The nth call
// of the fault's kind (1: the next one) fails, through the platform's test hooks.
struct Failure {
    digester_faults::Fault fault;
    int nth;
    const char* what;
};

inline std::vector<Failure> Failures()
{
    using digester_faults::Fault;
    return {
        {Fault::FileSize, 1, "length query fails"},
        {Fault::CreatePort, 1, "port cannot be created"},
        {Fault::AssociatePort, 1, "file cannot be associated"},
        {Fault::VirtualAlloc, 3, "third buffer cannot be allocated"},
        {Fault::PostPacket, 2, "free packet cannot be posted"},
        {Fault::PostPacket, 6, "free packet after a hashed piece cannot be posted"},
        {Fault::ReadIssue, 1, "first read refused"},
        {Fault::ReadIssue, 3, "read refused with two in flight"},
        {Fault::ReadIssue, 6, "read refused later on"},
        {Fault::ReadError, 1, "first read fails"},
        {Fault::ReadError, 4, "read fails with others in flight"},
        {Fault::ShortRead, 2, "read short of the end"},
    };
}

// The case of that length; it must be in the table.
inline const Length& LengthCase(long long length)
{
    return *std::find_if(Lengths().begin(), Lengths().end(), [=](const Length& l) { return l.length == length; });
}

// The file the failures are tried on: seven full pieces and a short one.
inline const Length& FailureFile() { return LengthCase(7 * kMiB + 5); }

}  // namespace md5file_cases
