/*
 * Joins the UserAgent fields into one shared string, cleared first so that a repeated call does
 * not double it.
 */
#include "models/agent.h"

namespace models {

std::string UserAgentHttpHeader;

void FormUserAgentHttpHeader() {
  UserAgentHttpHeader.clear();
  UserAgentHttpHeader.append(UserAgent.Name)
      .append("/")
      .append(UserAgent.Version)
      .append(" ")
      .append(UserAgent.OS)
      .append("/")
      .append(UserAgent.Architecture);
}

}  // namespace models
