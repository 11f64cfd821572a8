#pragma once

#include "app/platform/camera_scanner.h"
#include "app/platform/clipboard.h"
#include "app/platform/file_saver.h"
#include "app/platform/file_selector.h"
#include "app/platform/geolocation.h"
#include "app/platform/local_auth.h"
#include "app/platform/nfc.h"
#include "app/platform/package_info.h"
#include "app/platform/preferences.h"
#include "app/platform/printing.h"
#include "app/platform/push_messaging.h"
#include "app/platform/secure_storage.h"
#include "app/platform/system_sound.h"
#include "app/platform/system_text_scale.h"
#include "app/platform/url_launcher.h"

#include <memory>

namespace pelvora::platform {

// The one place the application finds its platform services. The program's plugins fill in the
// services they provide at start-up, installDesktopServices() the ones built on Qt directly; tests
// install in-memory fakes. Asking for a service nobody installed is a programming error and throws
// std::logic_error.
class Platform {
public:
    static SecureStorage& secureStorage();
    static Preferences& preferences();
    static FileSaver& fileSaver();
    static FileSelector& fileSelector();
    static Clipboard& clipboard();
    static UrlLauncher& urlLauncher();
    static Geolocation& geolocation();
    static LocalAuthentication& localAuthentication();
    static PushMessaging& pushMessaging();
    static Nfc& nfc();
    static CameraScanner& cameraScanner();
    static Printing& printing();
    static PackageInformation& packageInformation();
    static SystemSound& systemSound();
    static SystemTextScale& systemTextScale();

    static void setSecureStorage(std::shared_ptr<SecureStorage> service);
    static void setPreferences(std::shared_ptr<Preferences> service);
    static void setFileSaver(std::shared_ptr<FileSaver> service);
    static void setFileSelector(std::shared_ptr<FileSelector> service);
    static void setClipboard(std::shared_ptr<Clipboard> service);
    static void setUrlLauncher(std::shared_ptr<UrlLauncher> service);
    static void setGeolocation(std::shared_ptr<Geolocation> service);
    static void setLocalAuthentication(std::shared_ptr<LocalAuthentication> service);
    static void setPushMessaging(std::shared_ptr<PushMessaging> service);
    static void setNfc(std::shared_ptr<Nfc> service);
    static void setCameraScanner(std::shared_ptr<CameraScanner> service);
    static void setPrinting(std::shared_ptr<Printing> service);
    static void setPackageInformation(std::shared_ptr<PackageInformation> service);
    static void setSystemSound(std::shared_ptr<SystemSound> service);
    static void setSystemTextScale(std::shared_ptr<SystemTextScale> service);

    // Removes every service (tests start from nothing).
    static void clear();
};

// Installs the services implemented on Qt in the application itself: preferences, clipboard, NFC,
// camera scanner, package information, the system sound and the system text scale. The other
// services come from the program's plugins.
void installDesktopServices();

} // namespace pelvora::platform
