#pragma once

#include "app/base/json.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QStackedLayout;

namespace pelvora {

class ApiService;
class AppLocalizer;
class PageRedraw;
class PageScaffold;

// The state and text rules of the usage policy screen.
class UsagePolicyController {
public:
    bool loading = true;
    QString title;
    QString content;

    // The "policy" object of the answer: its "title" (empty when it has none: the generic title is
    // shown then, in the language shown) and its "content" (empty when it has none), each by its
    // text form.
    void applyPolicy(const Json& policy);
    // A failed request: the card shows that there is no policy.
    void applyFailure();

    QString shownTitle(const AppLocalizer& texts) const; // the generic title while the title is empty
    bool hasContent() const { return !content.trimmed().isEmpty(); }
};

// The terms of use that administrators publish (route "/usage-policy"); read only.
class UsagePolicyScreen : public QWidget {
    Q_OBJECT

public:
    explicit UsagePolicyScreen(QWidget* parent = nullptr);

    const UsagePolicyController& state() const { return controller; }

signals:
    void loaded();

private:
    QCoro::Task<void> load();
    void rebuild();

    UsagePolicyController controller;
    // Shared with a request in flight, which may outlive the screen.
    std::shared_ptr<ApiService> api;
    PageScaffold* page = nullptr;
    PageRedraw* redraw = nullptr;
};

} // namespace pelvora
