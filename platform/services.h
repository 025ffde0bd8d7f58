#pragma once
// The platform layer's service registry. Each platform service is one small
// interface in its own header (message_service.h, program_service.h, ...);
// the real implementations live in platform/wx, the scripted fakes for tests
// in platform/fake. Window models ask the registry for the services they use:
//
//     services.Get<MessageService>().Show(...)
//
// Adding a service means adding its header, its fake and its real version;
// the registry itself never changes.

#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace vm::platform {

class Services {
  public:
    // Registers the implementation of service T (replacing an earlier one).
    template <class T>
    void Provide(T& impl) {
        map_[std::type_index(typeid(T))] = &impl;
    }

    // True when service T is registered.
    template <class T>
    bool Has() const {
        return map_.count(std::type_index(typeid(T))) != 0;
    }

    // The registered implementation of service T; throws std::logic_error when none is.
    template <class T>
    T& Get() const {
        const auto it = map_.find(std::type_index(typeid(T)));
        if (it == map_.end())
            throw std::logic_error(std::string("platform service not provided: ") +
                                   typeid(T).name());
        return *static_cast<T*>(it->second);
    }

  private:
    std::unordered_map<std::type_index, void*> map_;
};

}  // namespace vm::platform
