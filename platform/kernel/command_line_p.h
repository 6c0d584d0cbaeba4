// Private: the entry point hands the process's arguments to the kernel layer.
#pragma once

namespace quillet::kernel {

// Records the arguments the process got (argv[0] included) as GetCommandLineW's text.
// Called once by the entry point before anything reads the command line; tests call it
// again to set up a command line of their own. Without a call, GetCommandLineW reads the
// process's own arguments from /proc/self/cmdline.
void SetProcessArguments(int argc, char** argv);

}  // namespace quillet::kernel
