# The headless Brelvane tools in one image: brelvane-load (the entry point), brelvane-server,
# brelvane-cli, brelvane-probe and whatever else the brelvane-tools package holds, installed from the project's own
# .deb with apt, so the image gets exactly the package's dependencies and never Qt or a compiler.
#
# `make image` builds it with buildah on a Debian base it makes with debootstrap. Any OCI builder
# takes it from a folder that holds one brelvane-tools_*.deb (from `make package`) and no more:
#   mkdir context && cp build/release/brelvane-tools_*.deb context/
#   docker build -f Containerfile -t brelvane:VERSION context
#
# No key is in the image. Give it at run time: `--key-file` on a mounted Secret, or BRELVANE_KEY
# from one (deploy/kubernetes shows both).
ARG BASE=docker.io/library/debian:bookworm-slim
FROM ${BASE}

ARG VERSION=unknown
LABEL org.opencontainers.image.title="brelvane" \
      org.opencontainers.image.description="Brelvane's command-line tools: load runs, a reference positioning server, scripted terminals, a server probe" \
      org.opencontainers.image.version="${VERSION}"

COPY brelvane-tools_*.deb /tmp/
# One layer: package lists and the .deb are gone before it is written. The upgrade brings the
# base's security fixes; the user has a home to write reports in, and a fixed uid so that
# Kubernetes can check runAsNonRoot.
RUN apt-get update \
    && DEBIAN_FRONTEND=noninteractive apt-get upgrade -y \
    && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends /tmp/brelvane-tools_*.deb \
    && apt-get clean \
    && rm -rf /var/lib/apt/lists/* /tmp/brelvane-tools_*.deb \
    && useradd --uid 10001 --user-group --create-home --shell /usr/sbin/nologin brelvane

USER 10001:10001
WORKDIR /home/brelvane
# The Job's arguments then read as they would after `brelvane-load` on a shell.
ENTRYPOINT ["brelvane-load"]
CMD ["--help"]
