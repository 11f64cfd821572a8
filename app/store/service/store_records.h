#pragma once

#include "app/base/json.h"

#include <QString>

#include <cstddef>
#include <iterator>

namespace pelvora {

class AppLocalizer;

// How a store record is read: the back office's tabs and the spreadsheet files read the same
// (redacted) snapshot the same way. Each changes nothing.
namespace store_screen {

// A record's member as text ("" when absent or null) and as a number (0 when absent or not one).
QString textOf(const Json& record, const char* key);
double numberOf(const Json& record, const char* key);

// The record list under `key` of a snapshot: the object elements, in order.
Json listOf(const Json& snapshot, const char* key);

// The same records read in place, for a walk that copies nothing: a range over the object
// elements of the list under `key` (none when it is absent or no list). It refers into `snapshot`,
// which must outlive it unchanged.
class Records {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Json;
        using difference_type = std::ptrdiff_t;
        using pointer = const Json*;
        using reference = const Json&;

        Iterator(Json::array_t::const_iterator at, Json::array_t::const_iterator end) : at(at), end(end) { skip(); }
        const Json& operator*() const { return *at; }
        const Json* operator->() const { return &*at; }
        Iterator& operator++()
        {
            ++at;
            skip();
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const { return at == other.at; }

    private:
        void skip()
        {
            while (at != end && !at->is_object())
                ++at;
        }
        Json::array_t::const_iterator at;
        Json::array_t::const_iterator end;
    };

    explicit Records(const Json* list) : list(list && list->is_array() ? &list->get_ref<const Json::array_t&>() : &none()) {}
    Iterator begin() const { return Iterator(list->cbegin(), list->cend()); }
    Iterator end() const { return Iterator(list->cend(), list->cend()); }
    bool empty() const { return begin() == end(); }

private:
    static const Json::array_t& none()
    {
        static const Json::array_t empty;
        return empty;
    }
    const Json::array_t* list;
};
Records recordsOf(const Json& snapshot, const char* key);

// The matching key of a text: trimmed, lower case, without Arabic diacritics, with one form of
// alef and of teh marbuta, and single spaces.
QString normalizeSearch(const QString& text);

// The label of an account type; anything but "supplier" and "both" is a customer.
QString partyTypeLabel(const QString& type, const AppLocalizer& texts);

} // namespace store_screen

} // namespace pelvora
