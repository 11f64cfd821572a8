#pragma once

#include "app/core/app_theme.h"
#include "app/core/widgets/app_icons.h"

#include <QAbstractButton>
#include <QColor>
#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QAction;

namespace pelvora {

// An icon on a rounded tinted tile, the badge at the top of the sign-in and security cards.
class IconTile : public QWidget {
    Q_OBJECT

public:
    IconTile(QString icon, int size = 64, QColor color = QColor(0x0F, 0x76, 0x6E), QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString icon;
    QColor color;
};

// One single-line field as the sign-in screens show it: its caption above, the entry with a
// leading icon, an optional eye button that shows or hides a hidden entry, an optional helper line.
class FormField : public QWidget {
    Q_OBJECT

public:
    FormField(const QString& caption, const QString& icon, QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return edit; }
    QLabel* captionLabel() const { return captionText; }
    // The caption over the entry, which is also the entry's accessible name.
    void setCaption(const QString& caption);
    QString text() const;
    void setText(const QString& text);
    void setHelperText(const QString& text);
    // Hides the entry behind dots, with the eye button that flips it.
    void setConcealable(bool concealed, const QString& showTip = {}, const QString& hideTip = {});
    bool isConcealed() const;
    QAction* eyeAction() const { return eye; }
    // The eye's button, which Tab reaches after the entry (none until the field is concealable).
    QWidget* eyeButton() const { return eyeWidget; }
    // A fixed text in front of the entry ("+970  " before a phone number).
    void setPrefixText(const QString& text);
    // Large centred digits, as the code and PIN fields show them.
    void setCodeStyle(int pixelSize, QColor color);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshEye();
    // Declarations of the entry's own style, kept together (one style sheet per widget).
    void addEntryStyle(const QString& declaration);

    QLabel* captionText = nullptr;
    QLineEdit* edit = nullptr;
    QLabel* helper = nullptr;
    QLabel* prefix = nullptr;
    QAction* eye = nullptr;
    QWidget* eyeWidget = nullptr;
    QString showTipText;
    QString hideTipText;
    QString entryStyle;
};

// A tinted rounded box with a centred or leading text, for notices, notes and the debug code.
class NoticeBox : public QFrame {
    Q_OBJECT

public:
    NoticeBox(const QString& text, QColor accent, std::optional<QString> icon = std::nullopt,
              QWidget* parent = nullptr);

    QLabel* label() const { return textLabel; }
    void setText(const QString& text);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor accent;
    QLabel* textLabel = nullptr;
};

// Buttons in one row, aligned to the end (or centred), `spacing` apart; a column when the row
// does not fit.
class WrappingButtonRow : public QWidget {
    Q_OBJECT

public:
    explicit WrappingButtonRow(Qt::Alignment alignment = Qt::AlignTrailing, int spacing = 12,
                               QWidget* parent = nullptr);

    void addButton(QWidget* button);
    bool isWrapped() const { return wrapped; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();

    Qt::Alignment alignment;
    int spacingValue;
    bool wrapped = false;
    QBoxLayout* box = nullptr;
    QList<QWidget*> buttons;
};

// An on/off switch that does not flip itself: a press asks for the other value through
// changeRequested(), and the owner sets the value it decided on.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    bool value() const { return on; }
    void setValue(bool value);

    QSize sizeHint() const override { return {52, 30}; }

signals:
    void changeRequested(bool value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool on = false;
};

// A page that scrolls a column of at most `maxWidth`, centred both ways while it fits (only
// across with `atTop`: a content page starts under its title bar).
QWidget* centeredScrollPage(QWidget* column, int maxWidth, QWidget* parent = nullptr,
                            QMargins padding = QMargins(20, 32, 20, 32), bool atTop = false);

// A flat text button in the link colour.
QPushButton* textButton(const QString& label, QWidget* parent = nullptr);

// A label in a style, word-wrapped and aligned.
QLabel* wrappedLabel(const QString& text, const TextStyle& style, Qt::Alignment alignment,
                     QWidget* parent = nullptr);

// A dialog's title and text, word-wrapped at the leading side (tests find them by name).
QLabel* dialogTitle(const QString& text, QWidget* parent);
QLabel* dialogText(const QString& text, QWidget* parent);
// A dialog's header row: its icon in a 44 tile of `color`, then its title.
QHBoxLayout* dialogHeader(const QString& icon, const QColor& color, const QString& title, QWidget* parent);

} // namespace pelvora
