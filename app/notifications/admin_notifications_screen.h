#pragma once

#include "app/core/error_message_service.h"
#include "app/core/widgets/page_redraw.h"
#include "app/notifications/admin_notification_composer.h"

#include <QCoro/QCoroTask>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace pelvora {

class LanguageTexts;
class PageScaffold;
class PelveraButton;
class PelveraSpinner;

// The administrators' composer: one notification to everybody, one account, or the holders of
// a membership type, a verification status or a permission, with a preview that follows the
// typing and the batches sent recently. Only users with "canManageSystemSettings" may use it.
class AdminNotificationsScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/admin-notifications");
    enum class Face { Loading, LoadError, Locked, Composer };

    explicit AdminNotificationsScreen(QWidget* parent = nullptr);
    static QWidget* create(const QVariantMap& arguments);

    Face face() const;
    bool isLoading() const { return loading; }
    bool hasAccess() const { return accessGranted; }
    bool isSending() const { return sending; }
    bool isSearching() const { return searching; }
    std::optional<QString> loadError() const
    {
        return errorMessage ? std::optional<QString>(ErrorMessageService::sanitize(*errorMessage)) : std::nullopt;
    }
    const AdminNotificationComposer& composer() const { return form; }
    PageScaffold* scaffold() const { return frame; }

    QCoro::Task<void> load();
    void selectTargetType(const QString& type);
    void chooseAccount(const Json& account);
    void applyUsageInstructionTemplate();
    QCoro::Task<void> searchUsers();
    QCoro::Task<void> send();

signals:
    void rebuilt();

private:
    void rebuild();
    QWidget* buildComposer();
    QWidget* buildComposerCard(QWidget* parent);
    QWidget* buildPreviewCard(QWidget* parent);
    void rebuildTargetValue();
    void rebuildBatches();
    void refreshPreview();
    void showFormErrors(const AdminNotificationComposer::FormErrors& errors);
    void setSending(bool value);
    void setSearching(bool value);
    QCoro::Task<void> showError(QString title, QString message);

    AdminNotificationComposer form;
    bool loading = true;
    bool accessGranted = false;
    bool sending = false;
    bool searching = false;
    int searchSequence = 0;
    // Kept as it came and worded when shown, so that it follows the language.
    std::optional<ErrorValue> errorMessage;
    // The form as the last send checked it while that check showed errors, worded again in a new
    // language (none once a check passed).
    std::optional<AdminNotificationComposer> checkedForm;
    std::optional<Face> shownFace;
    PageRedraw redraw{this, [this] { rebuild(); }};

    // The composer's own texts, which follow the language without drawing the form again.
    LanguageTexts* ownTexts = nullptr;
    PageScaffold* frame = nullptr;
    QToolButton* refreshButton = nullptr;
    QVBoxLayout* errorSlot = nullptr;
    QComboBox* targetPicker = nullptr;
    QComboBox* categoryPicker = nullptr;
    QComboBox* typePicker = nullptr;
    QComboBox* priorityPicker = nullptr;
    QVBoxLayout* targetSlot = nullptr;
    QLineEdit* titleEdit = nullptr;
    QPlainTextEdit* bodyEdit = nullptr;
    QPlainTextEdit* detailsEdit = nullptr;
    QLineEdit* routeEdit = nullptr;
    QLineEdit* labelEdit = nullptr;
    QLabel* titleError = nullptr;
    QLabel* bodyError = nullptr;
    QLabel* targetError = nullptr;
    QLineEdit* searchEdit = nullptr;
    QToolButton* searchButton = nullptr;
    PelveraSpinner* searchSpinner = nullptr;
    PelveraButton* sendButton = nullptr;
    QLabel* previewTitle = nullptr;
    QLabel* previewBody = nullptr;
    QLabel* previewDetails = nullptr;
    QVBoxLayout* batchesSlot = nullptr;
};

} // namespace pelvora
