#pragma once

#include "app/base/json.h"

#include <QWidget>

#include <functional>

namespace pelvora {

// One customer of the administrators' list: who, how to reach them, balance, verification (or,
// for an administrator's account, its type), earnings and when added. Reads only the map given;
// a press, or Enter or Space on the card, opens the customer; the optional menu runs the credential actions.
class AdminCustomerCard : public QWidget {
    Q_OBJECT

public:
    AdminCustomerCard(const Json& customer, std::function<void()> onOpen, std::function<void()> onResendCredentials,
                      std::function<void()> onSendOtp, QWidget* parent = nullptr);
};

} // namespace pelvora
