#pragma once

#include <QWidget>

#include <functional>

class QBoxLayout;
class QLabel;

namespace pelvora {

class PelveraButton;

// The pager under a paged list: previous, "page / pages", next. It shows nothing and takes no
// space for a single page. It never checks or clamps the numbers and never changes itself: a
// press only asks the screen for the page, and the screen builds a new footer.
class AdminPaginationFooter : public QWidget {
    Q_OBJECT

public:
    // Below this width the position stands on its own line above the two buttons.
    static constexpr int rowWidth = 360;

    AdminPaginationFooter(int currentPage, int pageCount, std::function<void(int)> onPageChanged,
                          QWidget* parent = nullptr);

    int currentPage() const { return current; }
    int pageCount() const { return count; }
    bool isStacked() const { return stacked; }
    // None while the footer is empty.
    PelveraButton* previousButton() const { return previous; }
    PelveraButton* nextButton() const { return next; }
    QLabel* positionLabel() const { return position; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(bool stack);

    int current;
    int count;
    bool stacked = false;
    PelveraButton* previous = nullptr;
    PelveraButton* next = nullptr;
    QLabel* position = nullptr;
    QWidget* positionBox = nullptr;
    QBoxLayout* content = nullptr;
};

} // namespace pelvora
