// The overlapped file digester: one file, four 1 MiB reads in flight through a
// completion port of its own, the blocks hashed strictly in file order.
#pragma once

#include <atomic>

#include "digest/md5_interfaces.h"
#include "platform/win32.h"

constexpr int MD5_BUFFER_COUNT = 4;
constexpr DWORD MD5_BUFFER_SIZE = 0x100000;
constexpr ULONG_PTR KEY_READ_DONE = 1;    // the file's reads complete with this key
constexpr ULONG_PTR KEY_BUFFER_FREE = 2;  // packets the digester posts: the slot is free

// One buffer and its read request. The slot is known by the address of its header,
// which is also its own address.
struct ReadSlot {
    OVERLAPPED overlapped;
    DWORD capacity;
    BYTE* buffer;

    ReadSlot() : overlapped{}, capacity(0), buffer(nullptr) {}
    ~ReadSlot();
    ReadSlot(const ReadSlot&) = delete;
    ReadSlot& operator=(const ReadSlot&) = delete;
};

// The stop flag the main window owns; the digester only reads it.
using Md5StopFlag = std::atomic<LONG>;

// 1 when the digest was computed and handed to `result`, 0 otherwise. The sinks see
// Reset, the progress of each piece, the result if any, and Reset again.
int Md5File(CMd5Progress* progress, LPCWSTR path, CMd5Interface* result, const Md5StopFlag* stop);
