#pragma once

#include "FakeHttpServer.h"

// Handlers for FakeHttpServer that play a whole device, shared by the tests that load into one.
namespace FakeDevices {
    // The user name and password the REST device accepts.
    inline constexpr const char* RestCredentials = "ops:pa ss";

    // What a device answers to credentials it does not take: 401 with a Basic challenge. Also a handler
    // of a device that refuses every login.
    FakeHttpServer::Reply loginRefused(const FakeHttpServer::Request& request = {});

    // A device that takes the configuration through its REST API, from RestCredentials only: reports
    // product and version, takes the INI file.
    FakeHttpServer::Reply rest(const FakeHttpServer::Request& request);

    // A device with a web interface only: logs in anyone, serves its current INI file (Corvane K5,
    // 7.20A), takes the upload, redirecting to http://<host>/UploadSummary, and the reset. Requests
    // sent through a proxy (absolute targets) are understood too.
    FakeHttpServer::Reply web(const FakeHttpServer::Request& request, const QByteArray& host);
} // namespace FakeDevices
