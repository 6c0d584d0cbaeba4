// The About window: a small popup without caption or border, skinned like the main
// window. A light panel over the gradient carries the title, a notice line, a web
// link, a mail link and the emblem. A left click anywhere but on a link closes it.
#pragma once

#include "app/resource_ids.h"
#include "controls/gdip_button.h"
#include "controls/label.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/gdi_objects.h"

class CAboutDlg : public CDialog {
public:
    enum { IDD = IDD_ABOUTBOX };

    CAboutDlg();
    ~CAboutDlg() override;

protected:
    CBitmap m_bmpBackground;
    CLabel m_lblWebLink;
    CLabel m_lblEmail;
    CLabel m_lblPanel;
    CLabel m_lblTitle;
    CLabel m_lblNotice;
    CLabel m_lblEmailCaption;
    CGdipButton m_btnEmblem;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};
