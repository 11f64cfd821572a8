#pragma once

namespace pelvora {

// The geometry every printed card shares, in PDF points: one cell of the A4 sheet of 35 cards
// (5 columns, 7 rows inside 3.5 mm margins) and the card inside it, 0.6 mm in from each side.
// The cell values are the sheet's own division, stored exactly, so a one-cell preview, a card sheet
// and a prepaid-card sheet line up to the hundredth of a point.
struct CardPrintLayout {
    static constexpr double pageWidth = 595.275590551181;
    static constexpr double pageHeight = 841.8897637795275;
    static constexpr double pageMargin = 9.921259842519685;
    static constexpr int columns = 5;
    static constexpr int rows = 7;
    static constexpr int cardsPerPage = columns * rows;

    static constexpr double cellWidth = 115.08661417322833;
    static constexpr double cellHeight = 117.43532058492687;
    static constexpr double cardInset = 3.4015748031496065;
    static constexpr double cardWidth = cellWidth - cardInset;
    static constexpr double cardHeight = cellHeight - cardInset;
};

} // namespace pelvora
