#pragma once

#include "app/core/widgets/page_scaffold.h"

#include <QWidget>

class QLabel;

namespace pelvora {

class PelveraSpinner;

// The body shown while a screen loads its first data: a centred white box with a spinner and two
// lines of text.
class PelveraPageLoadingContent : public QWidget {
    Q_OBJECT

public:
    explicit PelveraPageLoadingContent(QWidget* parent = nullptr);

    QString headline() const;
    QString detail() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    QLabel* headlineLabel = nullptr;
    QLabel* detailLabel = nullptr;
    PelveraSpinner* spinner = nullptr;
};

// A whole page shown while a screen loads: the page frame titled "Loading page" around the loading
// content.
class PelveraPageLoadingScaffold : public PageScaffold {
    Q_OBJECT

public:
    explicit PelveraPageLoadingScaffold(QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
};

} // namespace pelvora
