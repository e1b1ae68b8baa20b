#pragma once

#include <string>

// The client configurations of the account service's GraphQL endpoint: staging and production, each
// with the address ("env.graphql_staging_url", "env.graphql_url") and the authorisation token sent
// with its requests. Main thread only.
class GraphQLHolder {
public:
    struct Config {
        std::string url;
        std::string authToken;
    };

    static GraphQLHolder& Instance();

    // Reads the two addresses from the environment; the tokens stay as they are.
    void Configure();

    // The staging configuration when "env.staging" is true, else the production one.
    Config& graphApi();

    Config graphApiStaging;
    Config graphApiProd;
};
