"""Whom the client trusts, and the fake service's own certificates: a leaf is vouched for by
the trusted CA's key, not by its name, and a fake service that was closed answers nobody
(else a later test's request could meet its CA)."""
import socket

import pytest

from service import LOOPBACK, Authority, Service, fatal_message, json_answer

DETAILS = ("read", "details", "-p", "/1/2")


@pytest.fixture
def impostor(tmp_path_factory, service):
    """A second fake service whose CA has the name of `service`'s CA but a key of its own."""
    svc = Service(tmp_path_factory.mktemp("impostor"))
    svc.ca = Authority(svc.directory, "impostor-ca", common_name=service.ca.common_name)
    yield svc
    svc.close()


def test_leaf_from_a_namesake_ca_is_refused(zelk, service, impostor):
    impostor.answer(json_answer('{"forged":true}'))
    result = zelk(*DETAILS, env=service.env(HTTPS_PROXY=impostor.proxy_url))
    assert (result.status, result.out) == (1, b"")
    message = fatal_message(result.err)
    assert message.startswith(f'request failed (create): Get "{impostor.origin}/leet/search/meta/1/2": '), message
    assert impostor.requests == []
    # The same client and service agree once the CA is the one that signed.
    result = zelk(*DETAILS, env=impostor.env())
    assert result.status == 0 and b'"body":{"forged":true}' in result.out, result


def test_every_service_has_a_ca_of_its_own_name(service, tmp_path_factory):
    other = Service(tmp_path_factory.mktemp("other"))
    try:
        names = {service.ca.common_name, service.foreign_ca.common_name, other.ca.common_name,
                 other.foreign_ca.common_name}
        assert len(names) == 4
    finally:
        other.close()


def test_closed_service_answers_nobody(zelk, service):
    service.answer(json_answer("{}"))
    assert zelk(*DETAILS, env=service.env()).status == 0  # its listener is back in accept()
    ports = [int(url.rsplit(":", 1)[1]) for url in (service.proxy_url, service.http_base, service.https_base)]
    service.close()
    for port in ports:
        with pytest.raises(ConnectionRefusedError):
            socket.create_connection((LOOPBACK, port), timeout=10).close()
