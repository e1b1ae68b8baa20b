#include "services/loopback_only.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace tavimo::test {
namespace {

std::atomic<int> attempts{0};

bool Allowed(const sockaddr* address) {
    if (address == nullptr) return true;
    switch (address->sa_family) {
    case AF_INET: {
        const auto* ip = reinterpret_cast<const sockaddr_in*>(address);
        return (ntohl(ip->sin_addr.s_addr) >> 24) == 127;
    }
    case AF_INET6: {
        const auto* ip = reinterpret_cast<const sockaddr_in6*>(address);
        if (IN6_IS_ADDR_LOOPBACK(&ip->sin6_addr)) return true;
        return IN6_IS_ADDR_V4MAPPED(&ip->sin6_addr) && ip->sin6_addr.s6_addr[12] == 127;
    }
    default:
        return true; // local sockets, and AF_UNSPEC, which only dissolves an association
    }
}

} // namespace

int OutsideConnectionAttempts() {
    return attempts.load();
}

} // namespace tavimo::test

// Takes the place of the C library's connect for this program and everything it loads (libcurl).
extern "C" int connect(int socket, const sockaddr* address, socklen_t length) {
    using Connect = int (*)(int, const sockaddr*, socklen_t);
    static const Connect real = reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "connect"));
    if (!tavimo::test::Allowed(address)) {
        tavimo::test::attempts.fetch_add(1);
        errno = ECONNREFUSED;
        return -1;
    }
    return real(socket, address, length);
}
