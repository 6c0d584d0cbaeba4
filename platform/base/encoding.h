// Text and path encoding between the program's UTF-16 strings and the outside world.
//
// Linux file names are bytes. They convert to UTF-16 and back without loss: valid
// UTF-8 decodes as UTF-8, and every byte that does not decode becomes the lone
// surrogate U+DC80 + byte, which encodes back to that byte. So any name that the file
// system, the command line or a drop gives us can be hashed and shown.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/types.h"

std::u16string Utf16FromNative(std::string_view bytes);
std::string NativeFromUtf16(std::u16string_view text);
