// The offline client: requests that fail at the next poll, and tasks run there.
#include "engine/platform/http/offline_http_client.h"

#include <utility>

namespace eng {

HttpRequestId OfflineHttpClient::send(HttpRequest /*request*/, HttpCallback done) {
    return post([done = std::move(done)] {
        HttpResponse answer;
        answer.error = "offline";
        done(std::move(answer));
    });
}

HttpRequestId OfflineHttpClient::post(std::function<void()> task) {
    const HttpRequestId id = pending_.newId();
    pending_.push(id, std::move(task));
    return id;
}

}  // namespace eng
