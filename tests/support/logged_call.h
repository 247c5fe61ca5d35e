// A device call as the recording device logs it, written with Direct3D's
// names: call("SetRenderState", D3DRS_SRCBLEND, D3DBLEND_SRCALPHA) is
// "SetRenderState(19, 5)". Numbers are logged in decimal, names as given.
#pragma once
#include <string>
#include <type_traits>

template <typename T>
std::string call_argument(const T& value) {
    if constexpr (std::is_convertible_v<T, std::string>) {
        return std::string(value);
    } else {
        return std::to_string(static_cast<long long>(value));
    }
}

template <typename... Args>
std::string call(const char* method, const Args&... arguments) {
    std::string entry = std::string(method) + "(";
    const char* separator = "";
    ((entry += separator + call_argument(arguments), separator = ", "), ...);
    return entry + ")";
}
