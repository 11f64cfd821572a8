#pragma once

#include "app/core/widgets/scan_widgets.h"
#include "app/core/dialogs.h"
#include "app/platform/camera_scanner.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace pelvora {

class AppLocalizer;

struct BarcodeScannerDialogResultItem {
    QString label;
    QString value;
    QString icon = "info"_icon;
};

struct BarcodeScannerDialogResult;
using BarcodeScannerDialogAnswer = std::optional<BarcodeScannerDialogResult>;

// What a resolver or a primary action gives the dialog to show.
struct BarcodeScannerDialogResult {
    QString title;
    // Not shown in the body when blank.
    QString message;
    QColor color;
    QString icon = "info"_icon;
    QList<BarcodeScannerDialogResultItem> items;
    // A caller-built block; when present it replaces the icon and the title.
    std::function<QWidget*(QWidget* parent)> content;
    std::optional<QString> primaryActionLabel;
    std::optional<QString> primaryActionIcon;
    // A new result to show, or none to close the dialog. The button is disabled without it.
    std::function<QCoro::Task<BarcodeScannerDialogAnswer>()> onPrimaryAction;
    // Leaves out the line under the header while this result shows.
    bool hideHint = false;
};

struct BarcodeScannerDialogOptions {
    QString title;
    QString hint;
    int scannerHeight = 360;
    // White when none.
    std::optional<QColor> backgroundColor;
    // Called with the trimmed code; none closes the dialog at the first code and returns it.
    std::function<QCoro::Task<BarcodeScannerDialogAnswer>(QString code)> resolver;
    // Drawn without the modal frame, as the body of a page.
    bool embedded = false;
};

// The application's camera scanning component: the live preview with an aiming frame and a torch
// button; the first code detected is handed back, or passed to the resolver whose answer shows in
// the same dialog with an optional primary action and a button to scan again. Where the camera
// cannot start (no camera on this desktop) it shows why and stays usable.
class BarcodeScannerDialog : public PelveraDialog {
    Q_OBJECT

public:
    explicit BarcodeScannerDialog(BarcodeScannerDialogOptions options, QWidget* parent = nullptr);
    ~BarcodeScannerDialog() override;

    // Opens modally over `context` (a tap outside closes it); completes when it has closed with
    // the scanned code when there is no resolver and one was read, else none.
    static QCoro::Task<std::optional<QString>> open(QPointer<QWidget> context, BarcodeScannerDialogOptions options);

    std::optional<QString> scannedCode() const { return scanned; }
    const std::optional<BarcodeScannerDialogResult>& currentResult() const { return result; }
    bool isResolving() const { return resolving; }
    bool isActionBusy() const { return actionBusy; }
    bool isCodeHandled() const { return codeHandled; }
    bool isTorchOn() const { return torchOn; }
    std::optional<QString> startError() const { return startErrorText; }
    // The controller of this opening, once the camera was first asked to start.
    platform::CameraScannerController* controller() const { return controllerValue.get(); }
    // What the camera error view says now.
    QString cameraErrorMessage() const;

    // The camera error text for the user, from the start error or the controller's error.
    static QString friendlyMessage(const QString& errorText, const AppLocalizer& texts);
    static BarcodeScannerDialogResult builtInErrorResult(const QString& message, const AppLocalizer& texts);

    // ---- The dialog's steps (also reached through its controls) ----
    void handleDetect(const QStringList& codes);
    QCoro::Task<void> resetScanner();
    QCoro::Task<void> runPrimaryAction();
    QCoro::Task<void> startScanner();
    QCoro::Task<void> toggleTorch();
    // The application went to the background (camera stopped) or came back (started again).
    void handleApplicationState(Qt::ApplicationState state);

    static constexpr int resetDelayMs = 120;

    QSize sizeHint() const override;
    int heightForWidth(int width) const override;

signals:
    // After every change of what the dialog shows.
    void stateChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> resolveScan(QString code);
    QCoro::Task<void> stopScanner();
    void ensureController();
    void refresh();
    void rebuildResultView();
    QWidget* buildCameraArea();
    QWidget* buildLoadingView();

    BarcodeScannerDialogOptions options;
    std::shared_ptr<platform::CameraScannerController> controllerValue;
    std::optional<QString> scanned;
    std::optional<BarcodeScannerDialogResult> result;
    std::optional<QString> startErrorText;
    bool torchOn = false;
    bool codeHandled = false;
    bool starting = false;
    bool disposed = false;
    bool resolving = false;
    bool actionBusy = false;
    bool firstShown = false;

    QWidget* header = nullptr;
    QLabel* titleLabel = nullptr;
    ScanButton* againButton = nullptr;
    ScanButton* closeButton = nullptr;
    QLabel* hintLabel = nullptr;
    QWidget* hintGap = nullptr;
    QScrollArea* scroll = nullptr;
    QStackedWidget* body = nullptr;
    QWidget* cameraArea = nullptr;
    QWidget* previewHost = nullptr;
    QWidget* preview = nullptr;
    QWidget* errorView = nullptr;
    QLabel* errorMessageLabel = nullptr;
    ScanButton* torchButton = nullptr;
    QWidget* loadingView = nullptr;
    QWidget* resultView = nullptr;
    ScanButton* primaryButton = nullptr;
};

} // namespace pelvora
