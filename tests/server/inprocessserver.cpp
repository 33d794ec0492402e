#include "tests/server/inprocessserver.h"

#include "server/http/apiroutes.h"

InProcessServer::InProcessServer(std::shared_ptr<const Registry> registry, HttpServerOptions options,
                                 int threads) {
    auto router = std::make_shared<Router>();
    AddApiRoutes(*router, std::move(registry));
    listener_ = std::make_shared<HttpListener>(
        ioc_, boost::asio::ip::tcp::endpoint{boost::asio::ip::make_address("127.0.0.1"), 0}, router, options);
    port_ = listener_->Port();
    listener_->Run();
    for (int i = 0; i < threads; ++i) {
        threads_.emplace_back([this] { ioc_.run(); });
    }
}

InProcessServer::~InProcessServer() {
    // stop makes every run() return even though the listener is still waiting.
    ioc_.stop();
    for (auto& t : threads_) {
        t.join();
    }
}

std::unique_ptr<DSConnection> InProcessServer::NewConnection() const {
    auto connection = std::make_unique<DSConnection>();
    connection->HostName = "127.0.0.1";
    connection->Port = std::to_string(port_);
    return connection;
}
