#include "server/services/services.h"

#include "remote/catalogue.h"
#include "server/services/accountservices.h"
#include "server/services/context.h"

std::shared_ptr<Store> OpenStore(const std::string& dbUrl) {
    std::shared_ptr<Store> store = Store::Open(dbUrl);
    store->Migrate();
    return store;
}

void RegisterServices(Registry& registry, std::shared_ptr<Store> store, const ServiceConfig& config) {
    auto ctx = std::make_shared<ServiceContext>();
    ctx->store = std::move(store);
    ctx->config = config;
    if (ctx->config.searchRowCap <= 0) {
        ctx->config.searchRowCap = ServiceConfig{}.searchRowCap;
    }
    // Every catalogue method first answers "not available yet"; the subjects below replace
    // the ones they serve.
    for (const MethodSpec& m : AllMethods()) {
        std::string text = std::string(m.name) + " is not available yet";
        registry.Add(m.name, [text](const std::vector<Value>&) -> std::vector<Value> {
            throw NotAvailableError(text);
        });
    }
    RegisterLogin(registry, ctx);
    RegisterCatalogue(registry, ctx);
    RegisterBasket(registry, ctx);
    RegisterOrders(registry, ctx);
    RegisterNotices(registry, ctx);
    RegisterAccountServices(registry, ctx);
}
