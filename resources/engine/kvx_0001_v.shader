#version 100
// Position only: flat shapes such as canvas strokes, tinted by the primary colour.
attribute vec3 kvxPosition;

uniform mat4 kvxWorldMatrix;
uniform mat4 kvxViewMatrix;
uniform mat4 kvxProjMatrix;

void main()
{
    gl_Position = kvxProjMatrix * kvxViewMatrix * kvxWorldMatrix * vec4(kvxPosition, 1.0);
}
