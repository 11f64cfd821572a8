#pragma once

#include "app/base/json.h"
#include "app/core/dialogs.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/notifications/notification_presentation.h"

#include <QFrame>

#include <functional>

class QLabel;

namespace pelvora {

class PelveraButton;

// A pill with an icon in the chip's colour and one line of dark text, cut with an ellipsis.
class NotificationChipView : public QFrame {
    Q_OBJECT

public:
    NotificationChipView(const NotificationChip& chip, QWidget* parent = nullptr);
    const NotificationChip& chip() const { return value; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    NotificationChip value;
    QLabel* text = nullptr;
};

// The list row of one notification: the kind's icon tile, the title (with a dot while unread),
// the details and the meta line, and a chevron. A click runs the row's action.
class NotificationCard : public PelveraCard {
    Q_OBJECT

public:
    NotificationCard(Json item, std::function<void()> onTap, QWidget* parent = nullptr);
    const Json& item() const { return itemValue; }
    QString title() const { return fullTitle; }
    QString details() const { return fullDetails; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    Json itemValue;
    QString fullTitle;
    QString fullDetails;
    QLabel* titleLabel = nullptr;
    QLabel* detailsLabel = nullptr;
};

// The notification sheets are the shared draggable bottom sheet.
using NotificationSheet = DraggableSheet;

// The details sheet of one notification: title, body, chips, the texts of its data, the stack
// trace, the copy of the error report and the way to the screen it concerns.
class NotificationDetailsSheet : public NotificationSheet {
    Q_OBJECT

public:
    explicit NotificationDetailsSheet(Json item, QWidget* parent = nullptr);

    const Json& item() const { return itemValue; }
    PelveraButton* openButton() const { return open; }
    PelveraButton* copyButton() const { return copy; }

private:
    Json itemValue;
    PelveraButton* open = nullptr;
    PelveraButton* copy = nullptr;
};

} // namespace pelvora
