#pragma once
// A service that always offers version 9, for the tests of the update road.
#include "app/chores/ChoreServices.h"

inline ServiceRequests UpdateAlwaysOffered() {
  ServiceRequests requests;
  requests.check_for_updates = [](bool, std::string& message, std::string& url, bool& available) {
    message = "Version 9 is out.";
    url = "https://example.org/download";
    available = true;
    return true;
  };
  return requests;
}
