#pragma once

#include "app/base/clock_timer.h"
#include "app/base/json.h"
#include "app/wallet/wallet_widgets.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QStackedLayout;
class QToolButton;

namespace pelvora {

class PageScaffold;
class PelveraButton;

// The proof image of a review decision: "data:", the type by the file name's extension
// ("image/jpeg" for jpg and jpeg, else "image/png"), ";base64," and the bytes.
QString proofImageDataUri(const QString& fileName, const QByteArray& bytes);

struct ReviewDecisionResult {
    QString note;
    QString image; // empty or a data URI
};

// What a review page asks for and how it reads.
struct ReviewDecisionLook {
    bool approve = true;
    QString title;
    std::optional<QString> noteLabel; // none: no note field
    bool offersImage = true;
    QString attachLabel;
    QString submitLabel;
    // The refusal when the image, or the note, is missing; none: not required.
    std::optional<QString> imageRequired;
    std::optional<QString> noteRequired;
};

// The page on which a reviewer writes the note and attaches the proof image of a decision.
class ReviewDecisionPage : public WalletSubpage {
    Q_OBJECT

public:
    using Result = std::shared_ptr<std::optional<ReviewDecisionResult>>;
    ReviewDecisionPage(ReviewDecisionLook look, Result result, const QWidget* opener);

    QCoro::Task<void> pickImage();
    void submit();
    QPlainTextEdit* noteField() const { return note; }
    std::optional<QString> errorText() const { return error; }
    QString image() const { return imageUri; }

private:
    void refresh();

    ReviewDecisionLook look;
    Result result;
    QString imageUri;
    std::optional<QString> error;
    QPlainTextEdit* note = nullptr;
    PelveraButton* imageButton = nullptr;
    QLabel* errorLabel = nullptr;
};

// The staff queue of withdrawal requests: 8 a page with a status filter and a search; a pending
// request is approved with a proof image or rejected with a reason, each behind the device's
// confirmation, one decision at a time.
class WithdrawalRequestsScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/withdrawal-requests");
    enum class StatusFilter { all, pending, approved, rejected };

    explicit WithdrawalRequestsScreen(QWidget* parent = nullptr);
    ~WithdrawalRequestsScreen() override;
    static QWidget* create(const QVariantMap& arguments);

    const QList<Json>& requests() const { return rows; }
    bool isLoading() const { return loading; }
    bool isRefreshing() const { return refreshing; }
    bool canReview() const { return reviewer; }
    std::optional<QString> busyRequest() const { return busyId; }
    int page() const { return currentPage; }
    int total() const { return totalCount; }

    QCoro::Task<void> load(bool preserveContent = false);
    void editSearch(const QString& text);
    void submitSearch();
    void chooseFilter(StatusFilter filter);
    void choosePage(int page);
    void setFiltersShown(bool shown);
    QCoro::Task<void> approve(QString id);
    QCoro::Task<void> reject(QString id);

protected:
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<void> decide(QString id, bool approving);
    void reload(bool preserveContent);
    void rebuild();
    QWidget* buildList();
    QWidget* buildTile(const Json& request, QWidget* parent);

    QList<Json> rows;
    bool loading = true;
    bool refreshing = false;
    bool reviewer = false;
    bool filtersShown = false;
    std::optional<QString> busyId;
    StatusFilter filter = StatusFilter::all;
    int currentPage = 1;
    int pageCount = 1;
    int totalCount = 0;
    int loadSequence = 0;
    QString search;
    QString lastSubmittedSearch;
    ClockTimer searchTimer;

    QStackedLayout* stack = nullptr;
    QWidget* loader = nullptr;
    PageScaffold* frame = nullptr;
    QToolButton* filterButton = nullptr;
};

} // namespace pelvora
