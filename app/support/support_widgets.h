#pragma once

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QLabel;
class QLayout;
class QLineEdit;
class QPlainTextEdit;

namespace pelvora {

class CountrySelectorField;
class Navigator;
class PelveraSpinner;

namespace support {

// A row of two or more segments of which exactly one is selected.
class SegmentedChoice : public QWidget {
    Q_OBJECT

public:
    struct Segment {
        QString value;
        QString label;
    };
    SegmentedChoice(QList<Segment> segments, QString selected, QWidget* parent = nullptr);

    QString selected() const { return current; }
    void setSelected(const QString& value);
    QAbstractButton* button(const QString& value) const;

signals:
    void chosen(const QString& value);

private:
    void restyle();

    QList<Segment> segments;
    QList<QAbstractButton*> buttons;
    QString current;
};

// A labelled text field with a leading icon: one line, or a fixed number of lines. The phone
// flag asks for the dialling keyboard. No length limit.
class SupportField : public QWidget {
    Q_OBJECT

public:
    SupportField(const QString& label, const QString& icon, int lines = 1, bool phone = false,
                 QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setLabel(const QString& label);
    QLineEdit* lineEdit() const { return line; }
    QPlainTextEdit* textEdit() const { return block; }

signals:
    void textChanged(const QString& text);

private:
    QLabel* caption = nullptr;
    QLineEdit* line = nullptr;
    QPlainTextEdit* block = nullptr;
};

// A round tool button with an icon of the set and a tooltip; optionally a spinner in its place.
class IconActionButton : public QToolButton {
    Q_OBJECT

public:
    IconActionButton(const QString& icon, const QString& tooltip, QWidget* parent = nullptr);

    void setIconName(const QString& icon);
    // The tooltip, which is also the name read out for the button.
    void setTip(const QString& tooltip);
    void setSpinning(bool spinning);
    bool isSpinning() const { return spinning; }

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void repaintIcon();

    QString iconName;
    bool spinning = false;
    PelveraSpinner* spinner = nullptr;
};

// The country field of both support screens: labelled "Country", the row's label form, and
// the support sheet (its own texts, the code under each name, dragged between 45 % and 94 %).
CountrySelectorField* supportCountryField(const QString& dialCode, QWidget* parent);
// Sets the field's label and sheet texts again in its language, after a change of language.
void retranslateSupportCountryField(CountrySelectorField* field);

// Takes a widget out of the tree at once (it may be the one being tapped) and deletes it later.
void discardLater(QWidget* widget);
// The same for every widget of a layout; the layout is left empty.
void discardItems(QLayout* layout);

// A page body: `content` scrolling in a column at most `maxWidth` wide, centred, the padding inside
// the scroll area.
QWidget* supportScrollPage(QWidget* content, int maxWidth);

// A centred spinner above a line of text.
QWidget* loadingText(const QString& text, QWidget* parent);

// Completes once `page` has left the navigator's stack (popped, replaced or removed), or at once
// when it is not on it.
QCoro::Task<void> waitUntilPageLeaves(QPointer<Navigator> navigator, QPointer<QWidget> page);

} // namespace support
} // namespace pelvora
