// Runs Md5File on each path named, in order (a folder is not expanded), and prints
// DIGEST<TAB>PATH for each file it digests: the digest text as it comes out, the path
// as the bytes it was given. This is how the digester is compared with md5sum.
// Usage: md5file-bench [--core=scalar|--core=avx512] PATH... (the option forces the
// compression function; without it, the one Md5Transform chooses).
#include <cstdio>
#include <cstring>
#include <string>

#include "digest/md5_cores.h"
#include "digest/md5file.h"
#include "platform/base/encoding.h"

namespace {

class SilentProgress : public CMd5Progress {
public:
    void Reset() override {}
    void SetProgress(int) override {}
};

class PrintedResult : public CMd5Interface {
public:
    explicit PrintedResult(const char* const* nativePath) : m_nativePath(nativePath) {}
    void OnResult(LPCWSTR, LPCWSTR md5Text) override
    {
        const std::string text = NativeFromUtf16(md5Text);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\t', stdout);
        std::fputs(*m_nativePath, stdout);
        std::fputc('\n', stdout);
    }

private:
    const char* const* m_nativePath;  // the argument being digested, as given
};

}  // namespace

int main(int argc, char** argv)
{
    static char out[1 << 16];
    std::setvbuf(stdout, out, _IOFBF, sizeof(out));
    const char* current = nullptr;
    SilentProgress progress;
    PrintedResult result(&current);
    Md5StopFlag stop{0};
    int first = 1;
    if (argc > 1 && std::strncmp(argv[1], "--core=", 7) == 0) {
        const char* name = argv[1] + 7;
        const bool scalar = std::strcmp(name, "scalar") == 0;
        if ((!scalar && std::strcmp(name, "avx512") != 0) || !Md5UseCore(scalar ? Md5Core::Scalar : Md5Core::Avx512)) {
            std::fprintf(stderr, "md5file-bench: no core %s here\n", name);
            return 2;
        }
        first = 2;
    }
    for (int i = first; i < argc; ++i) {
        current = argv[i];
        const std::u16string path = Utf16FromNative(argv[i]);
        Md5File(&progress, path.c_str(), &result, &stop);
    }
    std::fflush(stdout);
    return 0;
}
