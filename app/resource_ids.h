// Identifiers shared between the code and the resources in resources/ (the dialog
// templates name their controls by these numbers).
#pragma once

#include "platform/win32.h"

// Dialog templates.
constexpr UINT IDD_ABOUTBOX = 100;
constexpr UINT IDD_QUILLET_DIALOG = 102;

// Strings.
constexpr UINT IDS_ABOUTBOX = 101;  // the system-menu entry that opens the About window

// Pictures.
constexpr UINT IDR_MAINFRAME = 128;   // icon
constexpr UINT IDB_BACKGROUND = 129;  // bitmap behind both windows
constexpr UINT IDB_PNG_CLOSE_PRESSED = 131;
constexpr UINT IDB_PNG_CLOSE_HOVER = 133;
constexpr UINT IDB_PNG_CLOSE_NORMAL = 135;
constexpr UINT IDB_PNG_MINIMIZE_NORMAL = 136;
constexpr UINT IDB_PNG_MINIMIZE_PRESSED = 137;
constexpr UINT IDB_PNG_MINIMIZE_HOVER = 138;
constexpr UINT IDB_PNG_EMBLEM = 139;

// Controls of the main window.
constexpr UINT IDC_PROGRESS = 1002;
constexpr UINT IDC_EDIT_PATH = 1004;
constexpr UINT IDC_EDIT_RESULT = 1007;
constexpr UINT IDC_BUTTON_CLOSE = 1010;
constexpr UINT IDC_BUTTON_MINIMIZE = 1011;
constexpr UINT IDC_STATIC_PATH = 1012;
constexpr UINT IDC_STATIC_TITLE = 1014;

// Controls of the About window (1014 is also the main window's title: each template
// numbers its own controls).
constexpr UINT IDC_ABOUT_WEBLINK = 1014;
constexpr UINT IDC_ABOUT_EMAIL = 1016;
constexpr UINT IDC_ABOUT_PANEL = 1017;
constexpr UINT IDC_ABOUT_TITLE = 1018;
constexpr UINT IDC_ABOUT_NOTICE = 1019;
constexpr UINT IDC_ABOUT_EMAIL_CAPTION = 1020;
constexpr UINT IDC_ABOUT_EMBLEM = 1022;

// System-menu command of the About entry (the low four bits are the system's own).
constexpr UINT IDM_SYSMENU_ABOUT = 0x0010;
