#pragma once

#include "app/shell/home/home_notices.h"

#include <QImage>
#include <QPointer>

#include "app/core/dialogs.h"

class QLabel;

namespace pelvora {

// The service's announcement: its picture (once loaded), its text, "Don't show again" and, with
// a route, the action button.
class HomeAnnouncementDialog : public PelveraDialog {
    Q_OBJECT

public:
    enum Answer { Closed = QDialog::Rejected, DontShowAgain = 2, OpenRoute = 3 };

    HomeAnnouncementDialog(const AppAnnouncement& announcement, const AppLocalizer& texts);
    void setImage(const QImage& image);
    bool showsImage() const;

private:
    QLabel* picture = nullptr;
};

// The daily suggestion to set up the local lock: true for "Set up now".
class HomeSecuritySetupDialog : public PelveraDialog {
    Q_OBJECT

public:
    explicit HomeSecuritySetupDialog(const AppLocalizer& texts);
};

} // namespace pelvora
