#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QWidget;

namespace pelvora::platform {

// Starting or using the camera failed; the text says why.
class CameraScannerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TorchState { Off, On, Unavailable };

struct CameraError {
    enum class Code { PermissionDenied, Unsupported, ControllerUninitialized, Generic };
    Code code = Code::Generic;
    QString details;
};

struct CameraScannerState {
    bool initialized = false;
    bool running = false;
    TorchState torch = TorchState::Unavailable;
    std::optional<CameraError> error;
};

// One camera session of the scanner dialog.
class CameraScannerController {
public:
    virtual ~CameraScannerController() = default;
    // Throws CameraScannerError when the camera cannot start.
    virtual QCoro::Task<void> start() = 0;
    virtual QCoro::Task<void> stop() = 0;
    virtual QCoro::Task<void> toggleTorch() = 0;
    virtual void dispose() = 0;
    virtual CameraScannerState state() const = 0;
    // Called after every change of state().
    virtual void setStateChangedHandler(std::function<void()> handler) = 0;
    // Called with the text values of the codes of each detection, in order.
    virtual void setDetectionHandler(std::function<void(const QStringList&)> handler) = 0;
    // The live preview, filling its area; the caller owns the widget.
    virtual QWidget* createPreview(QWidget* parent) = 0;
};

// The camera barcode and QR scanner.
class CameraScanner {
public:
    virtual ~CameraScanner() = default;
    virtual std::unique_ptr<CameraScannerController> createController() = 0;
};

} // namespace pelvora::platform
