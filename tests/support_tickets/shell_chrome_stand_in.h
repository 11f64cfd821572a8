#pragma once

#include "app/core/widgets/page_scaffold.h"

#include <QLabel>

namespace pelvora::test {

// Stands in for the shell's bell and quick logout while it lives, so a page shows whether it
// took the shell's actions.
class ShellChromeStandIn {
public:
    ShellChromeStandIn() : saved(PageScaffold::shellChrome())
    {
        PageScaffold::ShellChrome chrome;
        chrome.appBarActions = [](QWidget* bar) {
            auto* action = new QLabel(QStringLiteral("*"), bar);
            action->setObjectName(QStringLiteral("shellAction"));
            return QList<QWidget*>{action};
        };
        PageScaffold::setShellChrome(chrome);
    }
    ~ShellChromeStandIn() { PageScaffold::setShellChrome(saved); }

    static bool shows(const QWidget* page) { return page && page->findChild<QWidget*>(QStringLiteral("shellAction")); }

private:
    PageScaffold::ShellChrome saved;
};

} // namespace pelvora::test
