#include "digest/md5file.h"

#include <new>
#include <vector>

#include "digest/long_path.h"
#include "digest/md5.h"
#include "platform/win32.h"

ReadSlot::~ReadSlot()
{
    if (buffer != nullptr)
        VirtualFree(buffer, 0, MEM_RELEASE);
}

namespace {

class FileHandleOwner {
public:
    explicit FileHandleOwner(HANDLE handle) : m_handle(handle) {}
    ~FileHandleOwner()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
    }
    FileHandleOwner(const FileHandleOwner&) = delete;
    FileHandleOwner& operator=(const FileHandleOwner&) = delete;
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};

class PortHandleOwner {
public:
    PortHandleOwner() = default;
    ~PortHandleOwner()
    {
        if (m_handle != nullptr)
            CloseHandle(m_handle);
    }
    PortHandleOwner(const PortHandleOwner&) = delete;
    PortHandleOwner& operator=(const PortHandleOwner&) = delete;
    void Set(HANDLE handle) { m_handle = handle; }
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle = nullptr;
};

// Reads still in flight when the loop is left early write into the slots: they are
// cancelled and their completions taken before the slots are released.
class InFlightReads {
public:
    InFlightReads(HANDLE file, const PortHandleOwner& port, const int& readsInFlight)
        : m_file(file), m_port(port), m_readsInFlight(readsInFlight)
    {
    }
    ~InFlightReads()
    {
        int left = m_readsInFlight;
        if (left <= 0 || m_port.Get() == nullptr)
            return;
        CancelIoEx(m_file, nullptr);
        while (left > 0) {
            DWORD bytes = 0;
            ULONG_PTR key = 0;
            OVERLAPPED* header = nullptr;
            GetQueuedCompletionStatus(m_port.Get(), &bytes, &key, &header, INFINITE);
            if (header == nullptr)
                break;  // the port itself failed; closing it waits for the reads
            if (key == KEY_READ_DONE)
                --left;
        }
    }
    InFlightReads(const InFlightReads&) = delete;
    InFlightReads& operator=(const InFlightReads&) = delete;

private:
    HANDLE m_file;
    const PortHandleOwner& m_port;
    const int& m_readsInFlight;
};

LONGLONG SlotOffset(const ReadSlot* slot)
{
    return static_cast<LONGLONG>((static_cast<ULONGLONG>(slot->overlapped.OffsetHigh) << 32) | slot->overlapped.Offset);
}

// Steps 3 to 9 on an open file: 1 with the digest in `digest`, 0 when the file was
// abandoned. Every resource is released, in order, before it returns.
//
// Files of the kernel's pseudo file systems (/proc) and of some FUSE ones say their
// length is 0 and still hold data. For them, as for md5sum, the end is where the reads
// find it: the same loop runs with one slot, so one read at a time, until a read comes
// back short of its buffer, as a read of a file does only at the end. So every read
// starts where a whole buffer ended, as unbuffered reads must start: at a multiple of
// the sector size. With no length there is no progress to show.
int DigestOpenFile(HANDLE file, Md5Context* context, BYTE digest[MD5_DIGEST_SIZE], CMd5Progress* progress,
                   const Md5StopFlag* stop)
{
    LONGLONG fileSize = 0;
    ULONGLONG nextRead = 0;
    ULONGLONG hashed = 0;
    int readsInFlight = 0;
    int freeSlots = 0;
    int delivered = 0;
    bool readToEnd = false;  // the length says 0: read until a read finds nothing
    bool endFound = false;
    PortHandleOwner port;
    ReadSlot slots[MD5_BUFFER_COUNT];
    std::vector<ReadSlot*> parked;
    InFlightReads inFlight(file, port, readsInFlight);

    // Feeds a slot whose offset is `hashed`, reports progress and sends the slot back
    // to work. FALSE when its free packet cannot be posted.
    auto hashSlot = [&](ReadSlot* slot) -> BOOL {
        const DWORD got = static_cast<DWORD>(slot->overlapped.InternalHigh);
        Md5Update(context, slot->buffer, got);
        hashed += got;
        if (!readToEnd)
            progress->SetProgress(static_cast<int>(static_cast<LONGLONG>(hashed) * 1000 / fileSize));
        if (!PostQueuedCompletionStatus(port.Get(), 0, KEY_BUFFER_FREE, &slot->overlapped))
            return FALSE;
        ++freeSlots;
        return TRUE;
    };

    try {
        LARGE_INTEGER size;
        if (!GetFileSizeEx(file, &size))
            return 0;  // without a length there is no knowing how to read it: no result
        fileSize = size.QuadPart;

        port.Set(CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 0));
        if (port.Get() == nullptr || CreateIoCompletionPort(file, port.Get(), KEY_READ_DONE, 0) == nullptr)
            return 0;
        readToEnd = fileSize == 0;

        for (int i = 0; i < (readToEnd ? 1 : MD5_BUFFER_COUNT); ++i) {
            slots[i].capacity = MD5_BUFFER_SIZE;
            slots[i].buffer = static_cast<BYTE*>(VirtualAlloc(nullptr, MD5_BUFFER_SIZE, MEM_COMMIT, PAGE_READWRITE));
            if (slots[i].buffer == nullptr)
                return 0;
            if (!PostQueuedCompletionStatus(port.Get(), 0, KEY_BUFFER_FREE, &slots[i].overlapped))
                return 0;
            ++freeSlots;
        }

        for (;;) {
            if (readsInFlight <= 0 && freeSlots <= 0)
                break;
            if (stop->load() != 0)
                return 0;

            DWORD bytes = 0;
            ULONG_PTR key = 0;
            OVERLAPPED* header = nullptr;
            const BOOL ok = GetQueuedCompletionStatus(port.Get(), &bytes, &key, &header, INFINITE);
            if (header == nullptr)
                return 0;  // the port failed: nothing more will come out of it
            ReadSlot* slot = reinterpret_cast<ReadSlot*>(header);

            if (key == KEY_BUFFER_FREE) {
                --freeSlots;
                if (readToEnd ? !endFound : static_cast<LONGLONG>(nextRead) < fileSize) {
                    slot->overlapped.Offset = static_cast<DWORD>(nextRead);
                    slot->overlapped.OffsetHigh = static_cast<DWORD>(nextRead >> 32);
                    if (!ReadFile(file, slot->buffer, MD5_BUFFER_SIZE, nullptr, &slot->overlapped)) {
                        const DWORD error = GetLastError();
                        if (error == ERROR_HANDLE_EOF) {
                            // Told at once that the read starts at the end, with no
                            // completion to come: the slot goes round as one that read
                            // nothing.
                            slot->overlapped.InternalHigh = 0;
                            if (!PostQueuedCompletionStatus(port.Get(), 0, KEY_READ_DONE, &slot->overlapped))
                                return 0;
                        } else if (error != ERROR_IO_PENDING) {
                            return 0;  // refused: no completion will come for it
                        }
                    }
                    ++readsInFlight;
                    nextRead += MD5_BUFFER_SIZE;
                }
            } else if (key == KEY_READ_DONE) {
                --readsInFlight;
                // A read that starts at the end fails with ERROR_HANDLE_EOF, having read
                // nothing; any other failure means its bytes will never be hashed.
                if (!ok) {
                    if (GetLastError() != ERROR_HANDLE_EOF)
                        return 0;
                    slot->overlapped.InternalHigh = 0;
                }
                // A piece shorter than asked that stops before the end would leave every
                // piece after it parked for good: the file changed or could not be read.
                const LONGLONG got = static_cast<LONGLONG>(slot->overlapped.InternalHigh);
                if (got < slot->capacity && SlotOffset(slot) + got < fileSize)
                    return 0;
                if (got < slot->capacity)
                    endFound = true;
                if (SlotOffset(slot) == static_cast<LONGLONG>(hashed)) {
                    if (!hashSlot(slot))
                        return 0;
                    // Replay the parked slots that are now in turn, in offset order.
                    for (bool found = true; found;) {
                        found = false;
                        for (auto it = parked.begin(); it != parked.end(); ++it) {
                            if (SlotOffset(*it) == static_cast<LONGLONG>(hashed)) {
                                ReadSlot* next = *it;
                                parked.erase(it);
                                if (!hashSlot(next))
                                    return 0;
                                found = true;
                                break;
                            }
                        }
                    }
                } else {
                    parked.push_back(slot);
                }
            }
        }

        if (stop->load() != 0)
            return 0;
        // Every byte of the length measured at the start, and no more, went through
        // Md5Update in order; a file that grew while it was read gets no digest.
        if (!readToEnd && static_cast<LONGLONG>(hashed) != fileSize)
            return 0;
        delivered = 1;
        Md5Final(context, digest);
    } catch (const std::bad_alloc&) {
        delivered = 0;  // parked could not grow: abandoned as under stop
    }
    return delivered;
}

}  // namespace

int Md5File(CMd5Progress* progress, LPCWSTR path, CMd5Interface* result, const Md5StopFlag* stop)
{
    progress->Reset();
    Md5Context context;
    Md5Init(&context);
    BYTE digest[MD5_DIGEST_SIZE] = {};
    int delivered = 0;
    {
        FileHandleOwner file(CreateFileW(LongPathForm(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_OVERLAPPED | FILE_FLAG_NO_BUFFERING, nullptr));
        // Only files are hashed: a device, pipe or console would hand out what it
        // likes, or block the read for good.
        if (file.Get() != INVALID_HANDLE_VALUE && GetFileType(file.Get()) == FILE_TYPE_DISK)
            delivered = DigestOpenFile(file.Get(), &context, digest, progress, stop);
    }
    if (delivered == 1) {
        WCHAR md5Text[MD5_TEXT_CHARS];
        Md5ToText(digest, md5Text);
        result->OnResult(path, md5Text);
    }
    progress->Reset();
    return delivered;
}
