#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

// Header-only on purpose: the program registers plugins with these classes and the application
// library reads them back, and neither links the other.
namespace pelvora::engine {

// A platform service that a plugin handed to the engine, kept under the name of the interface it
// implements. The name is the interface's type name, so the program and the application library
// agree on it without sharing a symbol.
class PluginService {
public:
    PluginService(std::string plugin, std::string interfaceName, std::shared_ptr<void> object)
        : plugin_(std::move(plugin)), interfaceName_(std::move(interfaceName)), object_(std::move(object))
    {
    }

    template <typename Interface>
    static std::string interfaceNameOf()
    {
        return typeid(Interface).name();
    }

    const std::string& plugin() const { return plugin_; }
    const std::string& interfaceName() const { return interfaceName_; }

    // The service as Interface, or null when it implements another interface.
    template <typename Interface>
    std::shared_ptr<Interface> as() const
    {
        if (interfaceName_ != interfaceNameOf<Interface>())
            return {};
        return std::static_pointer_cast<Interface>(object_);
    }

private:
    std::string plugin_;
    std::string interfaceName_;
    std::shared_ptr<void> object_;
};

// Every service the plugins gave one engine, in registration order. The application listens here.
class PluginRegistry {
public:
    using Listener = std::function<void(const PluginService&)>;

    void add(PluginService service)
    {
        services_.push_back(service);
        if (listener_)
            listener_(service);
    }

    const std::vector<PluginService>& services() const { return services_; }

    // Services that arrived before the listener are offered to it at once, in their order.
    void setListener(Listener listener)
    {
        listener_ = std::move(listener);
        if (!listener_)
            return;
        const auto earlier = services_;
        for (const auto& service : earlier)
            listener_(service);
    }

private:
    std::vector<PluginService> services_;
    Listener listener_;
};

// What a plugin's registration function takes: the engine's registrar for the plugin's name.
class PluginRegistrar {
public:
    PluginRegistrar(std::string name, PluginRegistry& registry) : name_(std::move(name)), registry_(registry) {}

    const std::string& name() const { return name_; }

    // Hands the plugin's implementation of Interface to the application.
    template <typename Interface>
    void addService(std::shared_ptr<Interface> service)
    {
        registry_.add(PluginService(name_, PluginService::interfaceNameOf<Interface>(),
                                    std::static_pointer_cast<void>(std::move(service))));
    }

private:
    std::string name_;
    PluginRegistry& registry_;
};

} // namespace pelvora::engine
