#pragma once

#include <QString>

#include <optional>

namespace pelvora::platform {

// The system clipboard, text only.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // std::nullopt when the clipboard holds no text.
    virtual std::optional<QString> text() const = 0;
    virtual void setText(const QString& text) = 0;
};

} // namespace pelvora::platform
