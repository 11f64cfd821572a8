#pragma once

#include <QWidget>

class QBoxLayout;
class QLabel;
class QScrollArea;

namespace pelvora {

class PelveraCard;
class ResponsiveScaffoldContainer;

// The frame of the sign-in, OTP verification and registration screens: on a wide window a brand
// panel beside the form card, on a narrow one a compact brand above it.
class AuthScreenShell : public QWidget {
    Q_OBJECT

public:
    static constexpr int wideLayoutMinWidth = 780; // of the content, after the side padding
    static constexpr int containerMaxWidth = 1080;

    AuthScreenShell(const QString& title, const QString& subtitle, QWidget* form, qreal maxWidth,
                    bool showBrandPanel, QWidget* parent = nullptr);

    static bool usesWideLayout(int contentWidth, bool showBrandPanel)
    {
        return showBrandPanel && contentWidth >= wideLayoutMinWidth;
    }

    bool isWideLayout() const { return wide; }
    QWidget* form() const { return formWidget; }
    QString title() const;
    // For a page that keeps its state across a change of language and gives its texts again.
    void setTexts(const QString& title, const QString& subtitle);
    ResponsiveScaffoldContainer* container() const { return containerWidget; }
    PelveraCard* card() const { return cardWidget; }
    QWidget* brandPanel() const { return brandPanelWidget; }
    QWidget* compactBrand() const { return compactBrandWidget; }
    // The width that decides the layout: the container's content width.
    int contentWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyLayout();
    void retranslate();

    QString subtitleValue;
    QWidget* formWidget;
    qreal maxWidthValue;
    bool showBrand;
    bool wide = false;
    bool layoutApplied = false;
    ResponsiveScaffoldContainer* containerWidget = nullptr;
    QScrollArea* scroll = nullptr;
    QWidget* frame = nullptr;
    QBoxLayout* frameLayout = nullptr;
    QWidget* brandPanelWidget = nullptr;
    QWidget* compactBrandWidget = nullptr;
    QWidget* cardHolder = nullptr;
    PelveraCard* cardWidget = nullptr;
    QLabel* titleLabel = nullptr;
    QLabel* brandName = nullptr;
    QLabel* brandSubtitle = nullptr;
    QLabel* compactName = nullptr;
    QLabel* compactSubtitle = nullptr;
};

} // namespace pelvora
