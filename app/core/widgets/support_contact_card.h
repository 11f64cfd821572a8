#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

class QBoxLayout;
class QLabel;

namespace pelvora {

class PelveraButton;

// The compact card other screens embed to offer a support number: a titled chip, the number in
// large type, an optional description, and "Send SMS" and "Copy number" side by side (one above
// the other on narrow cards).
class SupportContactCard : public QWidget {
    Q_OBJECT

public:
    SupportContactCard(const QString& title, const QString& phoneNumber, const QString& description,
                       QWidget* parent = nullptr);

    QString phoneNumber() const { return phone; }
    PelveraButton* smsButton() const { return sms; }
    PelveraButton* copyButton() const { return copy; }
    bool buttonsStacked() const;

    // What the buttons do; the snack bars appear only while the card is still there.
    static QCoro::Task<void> sendSms(QPointer<SupportContactCard> card, QString phone);
    void copyNumber();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void alignNumber();

    QString phone;
    PelveraButton* sms = nullptr;
    PelveraButton* copy = nullptr;
    QBoxLayout* buttons = nullptr;
    QLabel* number = nullptr;
};

} // namespace pelvora
