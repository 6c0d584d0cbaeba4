// Private to the framework: PreTranslateMessage inside the system's modal dialog loop.
// The system's loop hands every message it takes to the thread's message filter
// (WH_MSGFILTER, MSGF_DIALOGBOX) before the dialog manager and the window procedure
// see it; the framework's filter offers it to the window's object and then to those of
// its parents, and a message one of them takes goes no further.
#pragma once

namespace quillet::mfc {

// Installs the filter on the calling thread for its lifetime; nested modal dialogs
// share the one filter.
class ModalMessageFilter {
public:
    ModalMessageFilter();
    ~ModalMessageFilter();
    ModalMessageFilter(const ModalMessageFilter&) = delete;
    ModalMessageFilter& operator=(const ModalMessageFilter&) = delete;
};

}  // namespace quillet::mfc
