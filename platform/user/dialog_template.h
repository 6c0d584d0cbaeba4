// Dialog templates held as data. A template is a text resource (type DIALOG, numeric
// id) in a small line format that mirrors an extended dialog template:
//
//   # comment
//   STYLE 0x90080848
//   EXSTYLE 0x00040010
//   RECT 0 0 319 117                      x y cx cy, in dialog units
//   FONT 9 400 0 1 "MS Shell Dlg"         point size, weight, italic, charset, face
//   CAPTION ""
//   CONTROL "Button" "Button2" 1011 276 0 15 10 0x50010000 0
//                                         class text id x y cx cy style exstyle
//
// Strings are UTF-8 in double quotes; \" \\ \n \r \t escape inside them. Numbers are
// decimal or 0x hexadecimal. Controls come in template order (tab and z-order).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"

struct DialogItemTemplate {
    std::u16string className;
    std::u16string text;
    int id = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
};

struct DialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    int pointSize = 0;  // 0: no FONT line, the system font
    int weight = 0;
    BOOL italic = FALSE;
    BYTE charSet = 1;
    std::u16string faceName;
    std::u16string caption;
    std::vector<DialogItemTemplate> items;
};

// Parses the text of a template; nothing on a malformed line (with the line number
// in *errorLine when given).
std::optional<DialogTemplate> ParseDialogTemplate(std::string_view text, int* errorLine = nullptr);
// The template resource DIALOG/<id>; nothing when it is missing or malformed.
std::optional<DialogTemplate> LoadDialogTemplate(UINT id);
