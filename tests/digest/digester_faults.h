// The failures the digester's tests inject into the system calls it makes, named once
// for both platforms: the Linux layer's test hooks (platform/kernel/kernel_test_hooks.h)
// and the Windows tests' import-table hooks (tests/windows/digester_hooks.h) give the
// same faults with the same meaning, and the digester's shared cases
// (md5file_cases.h) name them this way. Plain names only, so either side can include
// it without the other's headers.
#pragma once

namespace digester_faults {

enum class Fault {
    FileSize,       // GetFileSizeEx fails
    CreatePort,     // CreateIoCompletionPort fails to create a port
    AssociatePort,  // CreateIoCompletionPort fails to associate a file
    VirtualAlloc,   // VirtualAlloc returns null
    PostPacket,     // PostQueuedCompletionStatus fails
    ReadIssue,      // ReadFile refuses the read: no completion will come
    ReadError,      // the read is accepted and completes with ERROR_READ_FAULT
    ShortRead,      // the read is accepted and completes with half the bytes it got
    ReadHang,       // the read is accepted and never completes, not even when cancelled
                    // (a share that stopped answering): only the process end ends it.
                    // Only the Linux layer gives it, for its program that is ended so.
};

constexpr int kFaultKinds = static_cast<int>(Fault::ReadHang) + 1;

}  // namespace digester_faults
