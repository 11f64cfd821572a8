#pragma once

#include "app/core/app_theme.h"

#include <QString>
#include <QWidget>

#include <optional>

class QBoxLayout;

namespace pelvora {

// Text cut to at most a number of lines, the last one ending in an ellipsis when more would follow.
class ClampedText : public QWidget {
    Q_OBJECT

public:
    ClampedText(QString text, TextStyle style, int maxLines, QWidget* parent = nullptr);

    QString text() const { return textValue; }
    // The lines shown at a width.
    QStringList linesAt(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString textValue;
    TextStyle style;
    int maxLines;
};

// The heading of a section of an administration screen: the icon on a tinted square beside the
// title and an optional subtitle, with an optional action of the section (`trailing`) at the end
// of the row on a wide layout, else under the texts.
class AdminSectionHeader : public QWidget {
    Q_OBJECT

public:
    // From this width, with a trailing action, everything stands on one row.
    static constexpr int defaultRowWidth = 820;

    AdminSectionHeader(QString title, std::optional<QString> subtitle, QString icon, QWidget* trailing = nullptr,
                       QWidget* parent = nullptr, int rowWidth = defaultRowWidth);

    bool isStacked() const { return stacked; }
    ClampedText* titleText() const { return title; }
    // None without a subtitle.
    ClampedText* subtitleText() const { return subtitle; }
    QWidget* trailing() const { return trailingWidget; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(bool stack);

    ClampedText* title = nullptr;
    ClampedText* subtitle = nullptr;
    QWidget* texts = nullptr;
    QWidget* trailingWidget = nullptr;
    QBoxLayout* content = nullptr;
    bool stacked = true;
    int rowWidth;
};

} // namespace pelvora
