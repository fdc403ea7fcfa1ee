"""The exceptions of the scripted yum library (see __init__.py)."""


class YumBaseError(Exception):
    def __init__(self, value=None):
        Exception.__init__(self, value)
        self.value = value

    def __str__(self):
        return "%s" % (self.value,)


class RepoError(YumBaseError):
    pass


class InstallError(YumBaseError):
    pass


class RemoveError(YumBaseError):
    pass
