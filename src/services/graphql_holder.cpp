/*
 * Holds a single shared pair of endpoint configurations, whose addresses Configure copies from the
 * globals.
 */
#include "services/graphql_holder.h"

#include "app/env.h"
#include "model/globals.h"

GraphQLHolder& GraphQLHolder::Instance() {
    static GraphQLHolder holder;
    return holder;
}

void GraphQLHolder::Configure() {
    auto& globals = MERAK::Common::Model::Globals::Instance();
    graphApiStaging.url = globals.Get<std::string>("env.graphql_staging_url");
    graphApiProd.url = globals.Get<std::string>("env.graphql_url");
}

// The flag is read on each call, so a reference kept from an earlier call does not follow a
// change.
GraphQLHolder::Config& GraphQLHolder::graphApi() {
    return MERAK::Common::Model::Globals::Instance().Get<bool>(MERAK::LQ::Env::STAGING) ? graphApiStaging
                                                                                        : graphApiProd;
}
