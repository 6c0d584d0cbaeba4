/*
 * Treats a HANDLE as a plain pointer to a KernelObject, so closing is a virtual delete and waiting
 * a virtual call, whatever the kind of object. FromHandle filters out the two values that stand
 * for no object; other values are not checked, so a handle must not be used once it is closed.
 */
#include "platform/kernel/handle.h"

#include <cerrno>

#include "platform/kernel/handle_p.h"

namespace quillet::kernel {

// One value per thread, so a failure on one thread does not disturb what another reads.
thread_local DWORD t_lastError = ERROR_SUCCESS;

DWORD KernelObject::Wait(DWORD) { return WAIT_FAILED; }

KernelObject* FromHandle(HANDLE handle)
{
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return nullptr;
    // Valid because ToHandle takes a KernelObject pointer, so the void pointer holds the base
    // address.
    return static_cast<KernelObject*>(handle);
}

void SetLastErrorFromErrno(int err)
{
    DWORD code;
    switch (err) {
    case 0: code = ERROR_SUCCESS; break;
    case ENOENT: code = ERROR_FILE_NOT_FOUND; break;
    case ENOTDIR: code = ERROR_PATH_NOT_FOUND; break;
    case EACCES:
    case EPERM: code = ERROR_ACCESS_DENIED; break;
    case EBADF: code = ERROR_INVALID_HANDLE; break;
    case ENOMEM: code = ERROR_NOT_ENOUGH_MEMORY; break;
    case ETXTBSY:
    case EBUSY: code = ERROR_SHARING_VIOLATION; break;
    case EISDIR: code = ERROR_DIRECTORY; break;
    case EINVAL: code = ERROR_INVALID_PARAMETER; break;
    case EOPNOTSUPP: code = ERROR_NOT_SUPPORTED; break;
    case ECANCELED: code = ERROR_OPERATION_ABORTED; break;
    case EIO: code = ERROR_READ_FAULT; break;
    // An errno without a mapping counts as a read fault.
    default: code = ERROR_READ_FAULT; break;
    }
    t_lastError = code;
}

}  // namespace quillet::kernel

DWORD GetLastError() { return quillet::kernel::t_lastError; }
void SetLastError(DWORD dwErrCode) { quillet::kernel::t_lastError = dwErrCode; }

BOOL CloseHandle(HANDLE hObject)
{
    quillet::kernel::KernelObject* object = quillet::kernel::FromHandle(hObject);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete object;
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
    quillet::kernel::KernelObject* object = quillet::kernel::FromHandle(hHandle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return object->Wait(dwMilliseconds);
}
