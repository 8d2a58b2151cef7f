/*
 * Implements the request handlers given to FakeHttpServer, each mapping a parsed request to a
 * scripted reply. rest() and web() choose by method and path, and both fall back to a fixed reply
 * for anything they do not know.
 */
#include "FakeDevices.h"

namespace FakeDevices {
    FakeHttpServer::Reply loginRefused(const FakeHttpServer::Request&)
    {
        return FakeHttpServer::Reply::status_(401).header("WWW-Authenticate", "Basic realm=\"device\"");
    }

    FakeHttpServer::Reply rest(const FakeHttpServer::Request& request)
    {
        using Reply = FakeHttpServer::Reply;
        // Basic authorisation is the word Basic followed by the base64 of "user:password", so only
        // RestCredentials passes. Anything else, a missing header included, gets loginRefused().
        if (request.header("Authorization") != "Basic " + QByteArray(RestCredentials).toBase64()) {
            return loginRefused();
        }
        if (request.method == "GET" && request.path() == "/api/v1/status") {
            return Reply::ok("{\"versionID\":\"7.40\",\"productType\":\"Corvane\"}", "application/json");
        }
        if (request.method == "PUT" && request.path() == "/api/v1/files/ini") {
            return Reply::ok("{}", "application/json");
        }
        return Reply::status_(404);
    }

    FakeHttpServer::Reply web(const FakeHttpServer::Request& request, const QByteArray& host)
    {
        using Reply = FakeHttpServer::Reply;
        QByteArray path = request.path();
        if (path.startsWith("http://")) {
            const int slash = path.indexOf('/', int(qstrlen("http://")));
            path = slash < 0 ? QByteArray("/") : path.mid(slash);
        }
        const QByteArray key = request.method + ' ' + path;
        if (key == "POST /UE/Login") {
            // The login answer has two forms, chosen by whether the posted body contains c0=0.
            return Reply::ok(request.body.contains("c0=0") ? "<r><s>S</s><m>1</m><r>C</r><n>N</n></r>"
                                                           : "<r><login>success</login></r>",
                             "text/xml");
        }
        if (key == "GET /ConfigurationFile") {
            return Reply::ok("FS/BOARD_SN1.ini", "text/html");
        }
        if (key == "GET /FS/BOARD_SN1.ini") {
            return Reply::ok(";Software Version: 7.20A\n;Board Type: Corvane K5\n");
        }
        if (key.startsWith("POST /FileUpload")) {
            // Redirects to an absolute URL on the host the caller passed in.
            return Reply::status_(302).header("Location", "http://" + host + "/UploadSummary");
        }
        // Any other request, the reset among them, gets an empty HTML page with status 200.
        return Reply::ok("<html></html>", "text/html");
    }
} // namespace FakeDevices
