#pragma once

#include "app/cards/issue/card_print_requests_model.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace pelvora {

class PageRedraw;
class PageScaffold;
class PelveraButton;

// A chosen recipient (a user or a phone number) shown as a chip; pressing it runs `remove` on
// `context` from the event loop, since removing rebuilds the list the chip stands in.
QWidget* removableChip(const QString& text, const QString& name, QObject* context, std::function<void()> remove,
                       QWidget* parent);

// The page on which a merchant picks the users requested private cards are meant for. It works on
// its own copy of the chosen users; only its done button hands the new choice back.
class PrintTargetUsersPage : public QWidget {
    Q_OBJECT

public:
    explicit PrintTargetUsersPage(QList<Json> chosen, QWidget* parent = nullptr);

    PrintTargetUsersSearch& search() { return picker; }

signals:
    void done(QList<Json> chosen);

private:
    void refresh();
    void retranslate();

    PrintTargetUsersSearch picker;
    PageScaffold* page = nullptr;
    PelveraButton* doneButton = nullptr;
    QLabel* hint = nullptr;
    PageRedraw* redraw = nullptr;
    QLineEdit* query = nullptr;
    QVBoxLayout* listArea = nullptr;
    QWidget* listBody = nullptr;
};

} // namespace pelvora
