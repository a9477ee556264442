#!/usr/bin/python3
"""Signs a release's checksum list so that Corvellum accepts it.

The signature is written in minisign's format (prehashed Ed25519, "ED") beside the file, as
FILE.minisig. The private key is an Ed25519 key in PEM form (PKCS#8), kept outside the
repository, for example made with:  openssl genpkey -algorithm ed25519 -out release-key.pem

  sign-release.py pubkey KEYFILE                 prints the public key, for the CMake option
                                                 CORVELLUM_UPDATE_SIGNING_KEYS or the setting
                                                 [Network] UpdateSigningKeys
  sign-release.py sign KEYFILE FILE [COMMENT]    writes FILE.minisig

Needs python3-cryptography.
"""
import base64
import hashlib
import sys
import time

from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey


def load_key(path):
    with open(path, "rb") as f:
        key = serialization.load_pem_private_key(f.read(), password=None)
    if not isinstance(key, Ed25519PrivateKey):
        sys.exit("%s: not an Ed25519 private key" % path)
    return key


def raw_public(key):
    return key.public_key().public_bytes(serialization.Encoding.Raw,
                                         serialization.PublicFormat.Raw)


def key_id(key):
    # Stable for a key: the first 8 bytes of its public key's BLAKE2b digest.
    return hashlib.blake2b(raw_public(key)).digest()[:8]


def public_line(key):
    return base64.b64encode(b"Ed" + key_id(key) + raw_public(key)).decode()


def sign(key, path, comment):
    with open(path, "rb") as f:
        data = f.read()
    digest = hashlib.blake2b(data, digest_size=64).digest()
    signature = key.sign(digest)
    trusted = comment or "timestamp:%d\tfile:%s" % (int(time.time()), path.rsplit("/", 1)[-1])
    global_signature = key.sign(signature + trusted.encode())
    with open(path + ".minisig", "w") as f:
        f.write("untrusted comment: signature from Corvellum's release key\n")
        f.write(base64.b64encode(b"ED" + key_id(key) + signature).decode() + "\n")
        f.write("trusted comment: " + trusted + "\n")
        f.write(base64.b64encode(global_signature).decode() + "\n")


def main(argv):
    if len(argv) == 3 and argv[1] == "pubkey":
        print(public_line(load_key(argv[2])))
    elif len(argv) in (4, 5) and argv[1] == "sign":
        sign(load_key(argv[2]), argv[3], argv[4] if len(argv) == 5 else "")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
