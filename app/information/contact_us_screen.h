#pragma once

#include "app/services/contact_info_service.h"
#include "app/core/widgets/app_icons.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>

class QStackedLayout;

namespace pelvora {

class AppLocalizer;
class LanguageTexts;
class PageScaffold;

// The rules of the contact screen's items, apart from the widgets.
class ContactUsController {
public:
    enum class Kind { whatsapp, email, address };
    struct Item {
        Kind kind;
        QString icon;
        QColor iconColor;
        QString label;
        QString value;
        std::optional<QUrl> link; // none: tapping does nothing
    };

    static QList<Item> items(const ContactInfoService::Contact& contact, const AppLocalizer& texts);
    // The public click-to-chat link of a number's digits.
    static QUrl whatsappLink(const QString& digits);
    static QString digitsOf(const QString& text);
};

// The operator's support contact with tap-to-open links (route "/contact-us"). Always fetches
// anew on opening; shows the built-in contact when the service cannot be reached. A change of
// language sets its own texts again in place; what the service gave stays as it came.
class ContactUsScreen : public QWidget {
    Q_OBJECT

public:
    explicit ContactUsScreen(QWidget* parent = nullptr);

    bool isLoading() const { return loading; }
    const std::optional<ContactInfoService::Contact>& contact() const { return contactValue; }

    // Opens a contact link externally, waiting at most 8 s; says so in a snack bar when it cannot.
    static QCoro::Task<void> openLink(QPointer<ContactUsScreen> screen, QUrl link);

signals:
    void loaded();

private:
    QCoro::Task<void> load();
    void showContact();

    bool loading = true;
    std::optional<ContactInfoService::Contact> contactValue;
    QStackedLayout* stack = nullptr;
    PageScaffold* page = nullptr;
    LanguageTexts* ownTexts = nullptr;
};

} // namespace pelvora
