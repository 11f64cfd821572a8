#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace pelvora {

class PelveraButton;

// What an administration screen shows when loading its data failed: a card with the fixed title,
// the screen's (already sanitised) message and a retry button that runs the screen's load again.
// Built once from its inputs; a screen makes a new one when the message changes.
class AdminLoadErrorCard : public QWidget {
    Q_OBJECT

public:
    AdminLoadErrorCard(QString message, std::function<void()> onRetry, QWidget* parent = nullptr);

    QString message() const { return messageValue; }
    PelveraButton* retryButton() const { return retry; }

private:
    QString messageValue;
    PelveraButton* retry = nullptr;
};

} // namespace pelvora
