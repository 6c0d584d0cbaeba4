// Private: the object behind a kernel HANDLE.
#pragma once

#include "platform/base/types.h"

namespace quillet::kernel {

class KernelObject {
public:
    virtual ~KernelObject() = default;
    // Waits until the object is signalled or the time runs out; INFINITE waits for good.
    // Objects that cannot be waited on answer WAIT_FAILED.
    virtual DWORD Wait(DWORD milliseconds);
};

inline HANDLE ToHandle(KernelObject* object) { return static_cast<HANDLE>(object); }

// The object behind a handle, or nullptr for null and INVALID_HANDLE_VALUE.
KernelObject* FromHandle(HANDLE handle);

template <class T>
T* As(HANDLE handle)
{
    return dynamic_cast<T*>(FromHandle(handle));
}

// The one place where an errno becomes the platform's last error.
void SetLastErrorFromErrno(int err);

}  // namespace quillet::kernel
